unit u;
begin
end.
