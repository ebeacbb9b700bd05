program p;
type T = record end;
begin
end.
