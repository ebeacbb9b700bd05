program p;
label L M;
begin
end.
