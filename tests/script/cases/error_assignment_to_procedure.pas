program p;
procedure Q;
begin
end;
begin
  Q := 1;
end.
