program p;
procedure Q;
begin
end;
begin
  Q.X := 1;
end.
