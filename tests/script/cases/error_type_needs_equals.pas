program p;
type TThing2 : class end;
begin
end.
