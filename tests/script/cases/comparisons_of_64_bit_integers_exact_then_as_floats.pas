program p;
var a, b, c, d, e, n: Integer; f: Boolean;
begin
  a := 134217728 * 67108864;
  Print(a);
  Print(TypeOf(a));
  b := a - 1;
  c := a - 2;
  { Below 2 to the 53rd two integers a unit apart are told apart, as values
    and as the tests of branches and loops. }
  Print(b > c);
  Print(c < b);
  Print(b = c);
  Print(b <> c);
  Print(c >= b);
  Print(-b < -c);
  f := (b > c) and not (b = c);
  Print(f);
  if b = c then Print('same') else Print('apart');
  n := 0;
  d := c - 3;
  while d < b do
  begin
    d := d + 1;
    n := n + 1;
  end;
  Print(n);
  { A 64-bit integer against a 32-bit one, either way round. }
  e := 2147483647;
  Print(e + 1 > e);
  Print(e < e + 1);
  Print(e + 1 - 1 = e);
  Print(e * 2 <= e);
  if e + 1 > e then Print('wider') else Print('narrower');
  { From 2 to the 53rd on they compare as floats, within the tolerance. }
  Print(a + 1 = a);
  Print(a + 1 > a);
  Print(-a - 1 = -a);
  if a + 1 <> a then Print('apart') else Print('same');
end.
