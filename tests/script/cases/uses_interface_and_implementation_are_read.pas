uses Classes, SysUtils;
interface
implementation
procedure Greet;
begin
  Print('hi');
end;
begin
  Greet;
end.
