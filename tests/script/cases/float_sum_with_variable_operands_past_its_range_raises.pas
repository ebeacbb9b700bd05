program p;
var i: Integer; x, h: Float;
begin
  h := 1;
  for i := 1 to 308 do h := h * 10.0;
  x := h;
  for i := 1 to 1 do x := x + i * h;
  Print(x);
end.
