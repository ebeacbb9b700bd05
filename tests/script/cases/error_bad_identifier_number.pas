program p;
var x: Integer;
begin
  x := 12ab;
end.
