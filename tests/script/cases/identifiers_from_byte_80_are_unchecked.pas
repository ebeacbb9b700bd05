program p;
var abc!, Zed?, Дом: Integer;
begin
  abc! := 1;
  Zed? := 2;
  Дом := abc! + Zed?;
  Print(Дом);
  Print(дОМ);
  // the rest of a line is a comment
  -- so is this
  Print(3)--4
end.
