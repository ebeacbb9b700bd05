program 5;
begin
end.
