program p;
var i, s: Integer;
begin
  s := 0;
  for i := 1 to 3 do s := s + i;
  Print(s);
  Print(i);
end.
