program p;
const x = 1;
begin
end.
