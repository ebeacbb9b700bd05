program p;
label L;
begin
  goto L;
end.
