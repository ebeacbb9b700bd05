program p;
var i: Integer;
begin
  for i := 1 upto 3 do Print(i);
end.
