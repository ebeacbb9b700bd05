program p;
var s, t: String; a, b, x, n, c, k, i: Integer;

function Next(p: Integer): Integer;
begin
  Result := p + 1;
end;

begin
  s := 'abcdef';
  t := 'xyz';
  { Length answers a 64-bit integer: sums and differences of its results
    stay 64-bit, with or without a 32-bit operand }
  x := Length(s) + Length(t);
  OutType(x);
  x := Length(s) - Length(t);
  OutType(x);
  a := Length(s);
  b := 4;
  x := a + b;
  OutType(x);
  x := b - a;
  OutType(x);
  x := b + b;
  Out(VarType(x));
  x := 0;
  for i := 1 to 3 do x := x + Length(s);
  OutType(x);
  x := 100;
  x := Length(s) - x;
  Out(x);
  { past 64 bits the sum goes on as a float }
  n := 9223372036854775807;
  x := n + b;
  Out(VarType(x));
  Out(x / 1000 > 9200000000000000);
  x := n - b;
  OutType(x);
  n := -9223372036854775807 - 1;
  x := n - b;
  Out(VarType(x));
  Out(x / 1000 < -9200000000000000);
  { a constant operand }
  x := a + 5;
  OutType(x);
  x := a - 7;
  OutType(x);
  n := 9223372036854775807;
  x := n + 1;
  Out(VarType(x));
  { a variable added to a variable }
  c := 0;
  k := Length(t);
  for i := 1 to 4 do c := c + k;
  OutType(c);
  c := Length(t);
  k := 2;
  for i := 1 to 4 do c := c + k;
  OutType(c);
  c := n;
  c := c + k;
  Out(VarType(c));
  { the target held a text }
  t := 'text';
  t := a + b;
  OutType(t);
  Out(Next(a));
  Out(Next(Length(s) + 1));
end.
