program p;

procedure Down(n: Integer);
begin
  if n = 0 then Raise('bottom');
  Down(n - 1);
end;

begin
  Down(2);
end.
