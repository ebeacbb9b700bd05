program p;

function Depth(n: Integer): Integer;
var local: Integer;
begin
  local := n * 10;
  if n > 0 then Depth(n - 1);
  Result := local;
end;

function Fib(n: Integer): Integer;
begin
  if n < 2 then Result := n
  else Result := Fib(n - 1) + Fib(n - 2);
end;

begin
  Print(Depth(3));
  Print(Fib(15));
end.
