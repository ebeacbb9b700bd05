program p;
label L, M, L;
begin
end.
