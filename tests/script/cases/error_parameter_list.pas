program p;
procedure Q(5);
begin
end;
begin
end.
