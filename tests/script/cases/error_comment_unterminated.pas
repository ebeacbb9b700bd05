program p;
begin
  { never closed
end.
