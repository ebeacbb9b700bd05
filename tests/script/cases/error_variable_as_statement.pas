program p;
var x: Integer;
begin
  x;
end.
