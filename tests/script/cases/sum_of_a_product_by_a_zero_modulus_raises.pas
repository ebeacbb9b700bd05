program p;
var i, a, x: Integer;
begin
  a := 3;
  x := 0;
  for i := 1 to 2 do x := x + a * i mod 0;
  Print(x);
end.
