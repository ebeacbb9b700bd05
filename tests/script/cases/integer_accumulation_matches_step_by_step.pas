program p;
var i, x, y, t: Integer;
begin
  x := 2147483600;
  y := x;
  for i := 1 to 3 do
  begin
    x := x + i * 20;
    t := i * 20;
    y := y + t;
  end;
  Print(x);
  Print(TypeOf(x));
  Print(x = y);
  x := -2147483647 - 1;
  y := 0;
  y := y + x div -1;
  Print(y);
  Print(TypeOf(y));
  y := 10;
  y := y - x div 0;
  Print(y);
  x := 9223372036854775807;
  y := 0;
  for i := 1 to 2 do y := y + x div 2;
  Print(y);
  Print(TypeOf(y));
  y := y + i * 1;
  Print(TypeOf(y));
  x := 7;
  y := 1;
  for i := 1 to 3 do y := y * (x mod i + 2);
  Print(y);
  Print(TypeOf(y));
  y := 5;
  for i := 1 downto 0 do y := y + x mod i;
end.
