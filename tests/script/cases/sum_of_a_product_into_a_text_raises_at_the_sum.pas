program p;
var i, a, x: Integer;
begin
  a := 3;
  x := 'abc';
  for i := 1 to 2 do x := x + a * i mod 5;
  Print(x);
end.
