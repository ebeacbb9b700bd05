program p;
type TC = class
  FX: Integer;
  constructor Create;
end;
begin
end.
