program p;
var x: Integer;
begin
  x := 7 div 0;
  Print(x);
  x := 7 / 0;
  Print(x);
  Print(7.5 / 0);
  Print(7 div 2);
  Print(7 / 2);
  Print(TypeOf(7 / 2));
end.
