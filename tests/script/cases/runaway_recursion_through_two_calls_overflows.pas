program p;
{ A routine that calls itself twice without end, adding the results: the
  stack-overflow error stops it and names the levels it leaves }

function Runaway(n: Integer): Integer;
begin
  Result := Runaway(n + 1) + Runaway(n - 1);
end;

begin
  Print('start');
  Runaway(1);
end.
