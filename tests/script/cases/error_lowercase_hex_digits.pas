program p;
var x: Integer;
begin
  x := $0ff;
end.
