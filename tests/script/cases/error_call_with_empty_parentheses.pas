program p;
procedure Q;
begin
end;
begin
  Q();
end.
