program p;
var 5: Integer;
begin
end.
