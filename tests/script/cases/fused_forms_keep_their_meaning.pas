program p;
var i, s, k: Integer;
    f: Float;
    x, y, v: String;

function AddTen(var n: Integer): Integer;
begin
  n := n + 10;
  Result := 5;
end;

function Copied(n: Integer): Integer;
begin
  if n < 0 then Result := -n
  else Result := n;
  Result := Result + n * 2;
end;

begin
  { x := x op e, e an expression of its own }
  s := 0;
  for i := 1 to 5 do s := s + i * i mod 7;
  Print(s);
  s := 2147483000;
  for i := 1 to 3 do s := s + i * 1000;
  Print(s);
  Print(TypeOf(s));
  s := 100;
  s := s - i * 2;
  Print(s);
  s := 100;
  s := s div (i + 1);
  Print(s);
  s := 3;
  s := s * (s + 1);
  Print(s);
  s := 7;
  s := s mod (i - 1);
  Print(s);
  f := 0.5;
  for i := 1 to 4 do f := f + i * 0.5;
  Print(f);
  Print(TypeOf(f));
  f := 10;
  f := f / (i - 5);
  Print(f);
  x := 'a';
  y := 'b';
  for i := 1 to 3 do x := x + (y + 'c');
  Print(x);
  x := 'z';
  x := x + (x + '!');
  Print(x);
  { e calls a routine that changes x: x is read before the call }
  s := 1;
  s := s + AddTen(s);
  Print(s);
  { x := y, x := a parameter, a jump to the end }
  k := s;
  Print(k);
  Print(Copied(-4));
  Print(Copied(3));
  { for loops: the step and the test together }
  k := 0;
  for i := 10 downto 7 do k := k + i;
  Print(k);
  Print(i);
  k := 0;
  for i := 5 to 4 do k := k + 1;
  Print(k);
  Print(i);
  { an indexed property read with Self and a variable }
  for i := 1 to 4 do Cells[i] := i * 10;
  s := 0;
  i := 1;
  while Cells[i] < 35 do i := i + 1;
  Print(i);
  k := 30;
  i := 1;
  while Cells[i] <> k do i := i + 1;
  Print(i);
  { an error inside x := x op e names the operator }
  v := 'abc';
  i := 2;
  v := v - i * 2;
  Print(v);
end.
