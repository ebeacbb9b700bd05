program p;
var a, b, c: Boolean; i, n, x: Integer; line: String;
begin
  // Every pair, each operator, as values kept in variables.
  for i := 0 to 3 do
  begin
    a := i div 2 = 1;
    b := i mod 2 = 1;
    c := a and b;
    line := '';
    if c then line := line + 'T' else line := line + 'F';
    c := a or b;
    if c then line := line + 'T' else line := line + 'F';
    c := a xor b;
    if c then line := line + 'T' else line := line + 'F';
    c := not a;
    if c then line := line + 'T' else line := line + 'F';
    Print(line);
  end;
  // The results are booleans, whatever operands made them.
  Print((1 < 2) and (3 > 2));
  Print((1 > 2) or (3 < 2));
  Print((1 < 2) xor (2 < 3));
  Print(not (1 < 2));
  // In the tests of loops and branches.
  n := 0;
  x := 27;
  repeat
    if x mod 2 = 0 then x := x div 2 else x := 3 * x + 1;
    n := n + 1;
  until (x <= 1) or (n > 500);
  Print(n);
  n := 0;
  i := 0;
  while (i < 10) and not (i = 7) do
  begin
    i := i + 1;
    if (i mod 2 = 0) xor (i mod 3 = 0) then n := n + 1;
  end;
  Print(i);
  Print(n);
end.
