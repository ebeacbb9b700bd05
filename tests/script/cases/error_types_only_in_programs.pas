program p;
procedure Q;
type T = class end;
begin
end;
begin
end.
