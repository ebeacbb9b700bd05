program p;
var a b: Integer;
begin
end.
