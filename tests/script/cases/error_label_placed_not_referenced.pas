program p;
label L;
begin
L:
  Print(1);
end.
