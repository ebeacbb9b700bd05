program p;
type TC = class
  FX: Integer;
  function Get: Integer;
  property X: Integer read Get write Get;
end;
begin
end.
