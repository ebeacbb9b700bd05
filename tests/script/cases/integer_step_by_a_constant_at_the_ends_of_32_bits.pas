program p;
{ x := a + k and x := a - k with a constant k: a result past 32 bits goes
  on as a 64-bit integer, and operands of other types take the general way }
var a, x: Integer;
begin
  a := 2147483647;
  x := a + 1;
  Print(x);
  Print(TypeOf(x));
  x := a - 1;
  Print(x);
  Print(TypeOf(x));
  a := -2147483647 - 1;
  x := a - 1;
  Print(x);
  Print(TypeOf(x));
  x := a + 2147483647;
  Print(x);
  Print(TypeOf(x));
  { the variable written held a text }
  x := 'text';
  a := 5;
  x := a + 3;
  Print(x);
  Print(TypeOf(x));
  x := 7;
  x := x - 2;
  Print(x);
  { operands that are no 32-bit integers }
  a := '5';
  x := a + 1;
  Print(x);
  Print(TypeOf(x));
  a := 2.5;
  x := a - 1;
  Print(x);
  Print(TypeOf(x));
  a := 5000000000;
  x := a - 1;
  Print(x);
  Print(TypeOf(x));
  a := 'abc';
  x := a + 1;
  Print(x);
end.
