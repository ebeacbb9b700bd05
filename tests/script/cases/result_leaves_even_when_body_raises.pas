program p;

function F: Integer;
begin
  Result := 5;
  Raise('boom');
  Result := 6;
end;

function G: Integer;
begin
end;

begin
  Print(CallCatch('F'));
  Print(G);
end.
