program p;
var i: Integer;
begin
  for i := 5 to 1 do Print('never');
  Print(i);
end.
