program p;
function F Integer;
begin
end;
begin
end.
