program p;
var x: Integer;
begin
  x : 5;
end.
