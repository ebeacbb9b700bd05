program p;
{ x := x + a op b with a and b variables and x a float gives what the two
  steps give one at a time; an integer x, two integer operands, a 64-bit
  integer, a text and a zero divisor take the general way }
var i, n, k, big: Integer;
    x, y, t, h, d, zero: Float;
    v: String;
begin
  h := 0.25;
  n := 10;
  x := 0.5;
  y := 0.5;
  for i := 1 to n do
  begin
    x := x + i * h;
    t := i * h;
    y := y + t;
  end;
  Print(x);
  Print(x = y);
  Print(TypeOf(x));
  x := 10.5;
  for i := 1 to 4 do x := x + (i - h);
  Print(x);
  x := 0.5;
  for i := 1 to 4 do x := x + (h + i);
  Print(x);
  d := 4.0;
  x := 0.25;
  for i := 1 to 4 do x := x + i / d;
  Print(x);
  Print(TypeOf(x));
  zero := 0.0;
  x := 2.5;
  for i := 1 to 2 do x := x + i / zero;
  Print(x);
  Print(TypeOf(x));
  x := 1;
  for i := 1 to 4 do x := x + i * h;
  Print(x);
  Print(TypeOf(x));
  k := 2;
  x := 0.5;
  for i := 1 to 3 do x := x + i * k;
  Print(x);
  big := 5000000000;
  h := 0.5;
  x := 0.5;
  x := x + big * h;
  Print(x = 2500000000.5);
  Print(TypeOf(x));
  v := '2';
  x := 0.5;
  for i := 1 to 2 do x := x + i * v;
  Print(x);
end.
