program p;
type T = class(5) end;
begin
end.
