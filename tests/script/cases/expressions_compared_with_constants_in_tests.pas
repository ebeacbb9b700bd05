program p;
var i, n, c: Integer; s: String; f: Float;
begin
  // Each relation of an expression to a constant, as the test of an if.
  c := 0;
  for i := 1 to 9 do
  begin
    if i mod 3 = 1 then c := c + 1;
    if i mod 3 <> 1 then c := c + 10;
    if i * 2 < 7 then c := c + 100;
    if i * 2 <= 8 then c := c + 1000;
    if i + 1 > 8 then c := c + 10000;
    if i + 1 >= 10 then c := c + 100000;
  end;
  Print(c);
  // Floats within the tolerance, and texts.
  f := 0.5;
  if f * 2 = 1.00001 then Print('float equal within tolerance');
  if f * 2 < 1.00001 then Print('float less') else Print('float not less');
  s := 'ab';
  if s + 'c' = 'abc' then Print('text equal');
  if s + 'c' < 'abd' then Print('text less');
  if s + '5' > 'ab4' then Print('text greater');
  // The tests of while and repeat loops.
  i := 0;
  while i * i < 50 do i := i + 1;
  Print(i);
  n := 0;
  repeat n := n + 3 until n * 2 >= 25;
  Print(n);
end.
