program p;
begin
  Exit;
end.
