program p;
begin
  goto 5;
end.
