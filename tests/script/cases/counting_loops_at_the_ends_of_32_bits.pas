program p;
{ counting loops with a constant limit, up and down, at the ends of 32 bits
  and with a loop variable that stops being a 32-bit integer }
var i, n: Integer;
begin
  n := 0;
  for i := 2147483645 to 2147483647 do n := n + 1;
  Print(n);
  Print(i);
  Print(TypeOf(i));
  n := 0;
  for i := -2147483646 downto -2147483647 - 1 do n := n + 1;
  Print(n);
  Print(i);
  Print(TypeOf(i));
  for i := 3 downto 1 do Print(i);
  Print(i);
  for i := 1 to 0 do Print(i);
  Print(i);
  for i := 0.5 to 3 do Print(i);
  Print(i);
  for i := 1 to 6 do
  begin
    Print(i);
    if i = 2 then i := 3.5;
  end;
  Print(i);
  for i := 1 to 3 do
    if i = 2 then i := 5000000000 - 5000000000 + 2;
  Print(i);
  Print(TypeOf(i));
end.
