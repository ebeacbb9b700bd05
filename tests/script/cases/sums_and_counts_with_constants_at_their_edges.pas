program p;
{ x := x + (a op k) with a constant k, and counting loops with a constant
  limit, at the values where a quick way must give way to the general one }
var i, a, x: Integer;
    f, g: Float;
    t, s: String;
begin
  { each integer operator with a constant, negative operands included }
  for a := -7 to -5 do
  begin
    x := 0;
    x := x + a + 3;
    Print(x);
    x := x + a - 3;
    Print(x);
    x := x + a * 3;
    Print(x);
    x := x + a div 2;
    Print(x);
    x := x + a mod 3;
    Print(x);
    x := x + a mod -3;
    Print(x);
    x := x + a div -2;
    Print(x);
  end;
  { a term past 32 bits makes a 64-bit sum, even one that would fit }
  x := -1;
  a := 1073741824;
  x := x + a * 2;
  Print(x);
  Print(TypeOf(x));
  { a sum past 32 bits }
  x := 2147483647;
  a := 1;
  x := x + a * 1;
  Print(x);
  Print(TypeOf(x));
  x := -2147483647 - 1;
  x := x + a - 2;
  Print(x);
  Print(TypeOf(x));
  { the divisors the general routine decides }
  x := 5;
  a := -2147483647 - 1;
  x := x + a div -1;
  Print(x);
  Print(TypeOf(x));
  x := 5;
  x := x + a mod -1;
  Print(x);
  x := 5;
  x := x + a div 0;
  Print(x);
  { operands that are no 32-bit integers }
  x := 1;
  f := 7.5;
  x := x + f mod 2;
  Print(x);
  Print(TypeOf(x));
  f := 1;
  a := 7;
  f := f + a mod 4;
  Print(f);
  Print(TypeOf(f));
  x := 1;
  a := 5000000000;
  x := x + a mod 7;
  Print(x);
  Print(TypeOf(x));
  x := 1;
  t := '12';
  x := x + t * 2;
  Print(x);
  { float constants, integer and float operands }
  f := 0.5;
  for i := 1 to 4 do f := f + i * 0.5;
  Print(f);
  f := 0.5;
  for i := 1 to 4 do f := f + i / 4.0;
  Print(f);
  f := 0.5;
  for i := 1 to 4 do f := f + i - 0.25;
  Print(f);
  f := 0.5;
  g := -1.5;
  f := f + g + 0.75;
  Print(f);
  Print(TypeOf(f));
  { an integer sum with a float term becomes a float }
  x := 1;
  for i := 1 to 2 do x := x + i * 0.5;
  Print(x);
  Print(TypeOf(x));
  { "/" by a zero constant gives the left operand }
  f := 1;
  f := f + a / 0.0;
  Print(f);
  { x := x + (a op b) op k }
  x := 0;
  for i := 1 to 5 do x := x + i * i mod 7;
  Print(x);
  x := 5;
  a := 65536;
  x := x - a * a div 3;
  Print(x);
  Print(TypeOf(x));
  x := 5;
  x := x * (a * a - 1);
  Print(x);
  Print(TypeOf(x));
  x := 5;
  x := x + x * a mod 3;
  Print(x);
  a := 3037000500;
  x := 1;
  x := x + a * a - 7;
  Print(x);
  Print(TypeOf(x));
  a := 7;
  x := 1;
  x := x + a * a div 0;
  Print(x);
  f := 0.5;
  f := f + a * a mod 5;
  Print(f);
  x := 1;
  f := 2.5;
  x := x + f * a mod 4;
  Print(x);
  x := 1;
  t := '12';
  x := x + (t + a - 1);
  Print(x);
  t := 'a';
  s := 'b';
  for i := 1 to 2 do t := t + (t + s + 'c');
  Print(t);
  { a float past its range raises as before }
  g := 1;
  for i := 1 to 308 do g := g * 10.0;
  f := g;
  f := f + g * 1.5;
  Print(f);
end.
