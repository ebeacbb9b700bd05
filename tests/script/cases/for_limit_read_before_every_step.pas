program p;
var i, n: Integer;
begin
  n := 3;
  for i := 1 to n do
  begin
    Print(i);
    n := 2;
  end;
  Print(i);
end.
