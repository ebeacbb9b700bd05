program p;
{ x := x + y, both variables: two 32-bit integers add at once, on past
  either end of the 32-bit range into 64 bits, and every other pair adds as
  the general add does: 64-bit integers, an empty operand, two texts, and a
  text that is no number }
var x, y, z, i: Integer; s, t: String;
begin
  x := 2147483646;
  y := 1;
  for i := 1 to 3 do x := x + y;
  Print(x);
  x := -2147483647;
  y := -1;
  for i := 1 to 3 do x := x + y;
  Print(x);
  y := 3;
  for i := 1 to 2 do z := z + y;
  Print(z);
  s := 'ab';
  t := 'cd';
  for i := 1 to 2 do s := s + t;
  Print(s);
  x := 4;
  t := '5';
  x := x + t;
  Print(x);
  x := 1;
  s := 'abc';
  x := x + s;
end.
