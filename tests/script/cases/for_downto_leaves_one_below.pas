program p;
var i: Integer;
begin
  for i := 3 downto 1 do Print(i);
  Print(i);
end.
