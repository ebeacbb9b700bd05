program p;
begin
  goto Nowhere;
end.
